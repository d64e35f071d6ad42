/*
 * Builds named byte strings that start the fuzz targets off on interesting paths. Step seeds put
 * two setting bytes before a list made by the step-list builder; record seeds are runs of call
 * codes, each followed by its operands. Both formats are bare bytes, so a change in how a target
 * reads its input must be matched here.
 */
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
    // Control steps again, but with vocabulary 0, so nothing is registered, and without operand
    // lists.
    seeds.push_back(Seed("controls_bare", 0, 0,
                         CStepList().StepNotify().Step(1).Repeat(2).Micro(0).RepeatEnd().DoIf(0)
                             .Micro(1).EndIf().Terminate()));
    // The one step seed whose cancel byte is not 0; micros stand on both sides of Terminate.
    seeds.push_back(Seed("cancel_then_terminate", 1, 2,
                         CStepList().StepNotify().Step(1).Micro(0).Micro(0).Micro(0).Terminate().Step(2)
                             .Micro(0)));
    CStepList nested;
    // All 17 repeats are open at once around the single micro before the first of them is closed.
    for (int i = 0; i < 17; ++i) nested.Repeat(2);
    nested.Micro(0);
    for (int i = 0; i < 17; ++i) nested.RepeatEnd();
    seeds.push_back(Seed("nested_17", 1, 0, nested));
    // The list begins with ends that nothing opened, and has another after the micro.
    seeds.push_back(Seed("unmatched_ends", 1, 0, CStepList().RepeatEnd().EndIf().Micro(0).RepeatEnd()));
    seeds.push_back(Seed("unmatched_do_if", 1, 0, CStepList().DoIf(0, {0}).Micro(0).DoIf(0).Micro(1)));
    seeds.push_back(Seed("unregistered_do_if", 1, 0, CStepList().DoIf(9).Micro(0).EndIf().Micro(1)));
    const CStepList one = CStepList().Micro(0, {1}).MicroBytes(1, 6);
    // Each cut falls inside the second step: n runs from one past its start to one short of the
    // full size. If that step began at 6 in a list of 10 bytes, the cuts would be 7, 8 and 9.
    for (std::size_t n = one.StepStarts()[1] + 1; n < one.Size(); ++n)
        seeds.push_back(Seed("cut_" + std::to_string(n), 1, 0, one.Cut(n)));
    seeds.push_back(Seed("short_controls", 1, 0,
                         CStepList().Op(CScrProcess::opRepeatWhile, {1, 0}).Op(CScrProcess::opDoIf, {0})
                             .Op(CScrProcess::opStep).Op(CScrProcess::opNewStep, {1})
                             .Op(CScrProcess::opRepeat).Micro(0).RepeatEnd()));
    // Two nested counts of 65535 ask for about 4.3 billion micros, far more than a run can finish.
    seeds.push_back(Seed("loops_forever", 1, 0,
                         CStepList().Repeat(0xFFFF).Repeat(0xFFFF).Micro(0).RepeatEnd().RepeatEnd()));
    return seeds;
}

namespace {

// The records target's calls, by their codes.
enum ERecordCall : unsigned char {
    // These values are written into the seeds as they are, so they must stay equal to the codes
    // the records target reads.
    eLog = 0, eCopyLog = 1, eClearLog = 2, eTables = 3, eSetup = 4, ePoint = 5, eDone = 6,
    eStart = 7, eCopyBlock = 8, eManyPoints = 9
};

// Calls are joined with no separator or length, so each code must keep its number of operands:
// eLog is followed by two bytes, eSetup by three, eDone by none.
SSeed Calls(const std::string& name, const std::vector<std::vector<unsigned char>>& calls)
{
    std::string bytes;
    for (const auto& call : calls) bytes.append(call.begin(), call.end());
    return {name, bytes};
}

}  // namespace

std::vector<SSeed> ScriptRecordSeeds()
{
    std::vector<SSeed> seeds;
    std::vector<std::vector<unsigned char>> ring;
    // The first operand cycles through 0 to 3, so entry 5 carries 1; the copies come only after
    // all 60 entries.
    for (int i = 0; i < 60; ++i) ring.push_back({eLog, static_cast<unsigned char>(i % 4), 7});
    ring.push_back({eCopyLog, 10, 0});
    ring.push_back({eCopyLog, 0, 0});
    ring.push_back({eCopyLog, 255, 255});
    seeds.push_back(Calls("log_wrap", ring));
    seeds.push_back(Calls("log_clear", {{eLog, 0, 1}, {eLog, 3, 1}, {eClearLog}, {eLog, 1, 1}, {eCopyLog, 2, 0}}));
    seeds.push_back(Calls("tables", {{eStart}, {eTables, 2}, {eSetup, 0, 2, 0}, {eManyPoints, 0, 20},
                                     {eCopyBlock, 0, 0, 0}, {eDone}, {eCopyBlock, 0, 1, 0}}));
    seeds.push_back(Calls("wide", {{eStart}, {eTables, 1}, {eSetup, 0, 252, 0}, {ePoint, 0, 44, 1},
                                   {ePoint, 0, 44, 1}, {eCopyBlock, 0, 1, 0}}));
    seeds.push_back(Calls("refused", {{eStart}, {eTables, 200}, {eSetup, 5, 253, 0}, {ePoint, 5, 10, 0},
                                      {eCopyBlock, 127, 0, 0}, {eCopyBlock, 129, 0, 0}}));
    // eTables comes a second time after points were added, and the next point and copy follow with
    // no new eSetup.
    seeds.push_back(Calls("stale_head", {{eStart}, {eTables, 1}, {eSetup, 0, 1, 0}, {eManyPoints, 0, 5},
                                         {eTables, 2}, {ePoint, 0, 3, 0}, {eCopyBlock, 0, 0, 0}}));
    // eStart is left out on purpose, and a point also follows eDone.
    seeds.push_back(Calls("not_recording", {{eTables, 1}, {eSetup, 0, 2, 0}, {ePoint, 0, 2, 0}, {eDone},
                                            {ePoint, 0, 2, 0}, {eCopyBlock, 0, 0, 0}}));
    return seeds;
}
