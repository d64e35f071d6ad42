#include "support/script_seeds.h"

#include "remote/scrprcs.h"
#include "support/step_list.h"

namespace {

SSeed Seed(const std::string& name, unsigned char vocabulary, unsigned char cancelAt, const CStepList& list)
{
    std::string bytes;
    bytes += static_cast<char>(vocabulary);
    bytes += static_cast<char>(cancelAt);
    bytes += list.Text();
    return {name, bytes};
}

}  // namespace

std::vector<SSeed> ScriptStepSeeds()
{
    std::vector<SSeed> seeds;
    seeds.push_back(Seed("empty", 1, 0, CStepList()));
    seeds.push_back(Seed("controls", 1, 0,
                         CStepList().StepNotify().Step(1).NewStep(2).NewStep(0).Repeat(2).Micro(0, {1, 2})
                             .RepeatEnd().RepeatWhile(3, 0, {1}).Micro(1, {5}).RepeatEnd()
                             .DoIf(0, {1}).Micro(2).EndIf().DoIf(0, {0}).Micro(3).EndIf()
                             .Terminate().Micro(0)));
    seeds.push_back(Seed("controls_bare", 0, 0,
                         CStepList().StepNotify().Step(1).Repeat(2).Micro(0).RepeatEnd().DoIf(0)
                             .Micro(1).EndIf().Terminate()));
    seeds.push_back(Seed("cancel_then_terminate", 1, 2,
                         CStepList().StepNotify().Step(1).Micro(0).Micro(0).Micro(0).Terminate().Step(2)
                             .Micro(0)));
    CStepList nested;
    for (int i = 0; i < 17; ++i) nested.Repeat(2);
    nested.Micro(0);
    for (int i = 0; i < 17; ++i) nested.RepeatEnd();
    seeds.push_back(Seed("nested_17", 1, 0, nested));
    seeds.push_back(Seed("unmatched_ends", 1, 0, CStepList().RepeatEnd().EndIf().Micro(0).RepeatEnd()));
    seeds.push_back(Seed("unmatched_do_if", 1, 0, CStepList().DoIf(0, {0}).Micro(0).DoIf(0).Micro(1)));
    seeds.push_back(Seed("unregistered_do_if", 1, 0, CStepList().DoIf(9).Micro(0).EndIf().Micro(1)));
    const CStepList one = CStepList().Micro(0, {1}).MicroBytes(1, 6);
    for (std::size_t n = one.StepStarts()[1] + 1; n < one.Size(); ++n)
        seeds.push_back(Seed("cut_" + std::to_string(n), 1, 0, one.Cut(n)));
    seeds.push_back(Seed("short_controls", 1, 0,
                         CStepList().Op(CScrProcess::opRepeatWhile, {1, 0}).Op(CScrProcess::opDoIf, {0})
                             .Op(CScrProcess::opStep).Op(CScrProcess::opNewStep, {1})
                             .Op(CScrProcess::opRepeat).Micro(0).RepeatEnd()));
    seeds.push_back(Seed("loops_forever", 1, 0,
                         CStepList().Repeat(0xFFFF).Repeat(0xFFFF).Micro(0).RepeatEnd().RepeatEnd()));
    return seeds;
}
