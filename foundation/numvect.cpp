/*
 * Each conversion builds a new vector with the source's count and fills it element by element; an
 * empty source gives an empty result.
 */
#include "foundation/numvect.h"

CNumVector<bool> ToBool(const CNumVector<unsigned char>& source)
{
    CNumVector<bool> result(source.GetCount());
    for (unsigned int i = 0; i < source.GetCount(); ++i) result[i] = source[i] != 0;
    return result;
}

CNumVector<double> ToDouble(const CNumVector<float>& source)
{
    CNumVector<double> result(source.GetCount());
    for (unsigned int i = 0; i < source.GetCount(); ++i) result[i] = source[i];
    return result;
}
