// The numeric vectors' byte form as files hold it, for the element types stored. The first
// byte picks the type.
#include "fuzz_line.h"

#include "foundation/numvect.h"

#include <sstream>

namespace {

template <class T>
void ReadVector(const std::string& bytes)
{
    std::istringstream in(bytes);
    CNumVector<T> vector;
    const bool read = vector.Read(in);
    if (read != static_cast<bool>(in)) FuzzFault("the result and the stream disagree");
    if (!read && vector.GetCount() != 0) FuzzFault("a failed read kept elements");
    if (vector.GetCount() > cuiNumVectorStreamLimit) FuzzFault("more elements than the limit");
    if (read && vector.GetCount() * sizeof(T) + 4 > bytes.size()) FuzzFault("elements not in the input");
    // Touch every element, so that one not read is an uninitialised or wild read.
    unsigned char sum = 0;
    for (unsigned i = 0; i < vector.GetCount(); ++i) {
        const T value = vector[i];
        sum ^= *reinterpret_cast<const unsigned char*>(&value);
    }
    // A second read from what is left goes on where the first stopped.
    CNumVector<T> next;
    next.Read(in);
    FuzzUse(static_cast<double>(sum));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
    case 0: ReadVector<double>(bytes); break;
    case 1: ReadVector<float>(bytes); break;
    case 2: ReadVector<std::int32_t>(bytes); break;
    case 3: ReadVector<unsigned char>(bytes); break;
    default: ReadVector<bool>(bytes); break;
    }
    return 0;
}
