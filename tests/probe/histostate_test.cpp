/*
 * Checks the table that maps each HistoEvent to the controls it enables and disables. It first
 * checks that every event has a row whose event field equals its own value and that no control is
 * in both lists. It then checks the exact enabled and disabled sets for each event. Ids turns a
 * span into a set, so order and duplicates inside a row are not checked.
 */
#include "probe/histostate.h"

#include <gtest/gtest.h>

#include <set>

namespace {
std::set<int> Ids(std::span<const int> ids) { return {ids.begin(), ids.end()}; }
} // namespace

// Every event has its own row; a control is never both enabled and disabled.
TEST(HistoEnable, EveryEventHasOneConsistentRow)
{
    // Walks every int from 0 up to PointsFileRead, so the enum must have no gaps and
    // PointsFileRead must be its last value.
    for (int e = 0; e <= static_cast<int>(HistoEvent::PointsFileRead); ++e) {
        const HistoEnableRule& rule = HistoEnableRuleFor(static_cast<HistoEvent>(e));
        EXPECT_EQ(static_cast<int>(rule.event), e);
        for (int id : rule.enabled)
            EXPECT_FALSE(Ids(rule.disabled).contains(id)) << "event " << e << " control " << id;
    }
}

TEST(HistoEnable, RowsOfTheEvents)
{
    using namespace HistoCtl;
    struct Case {
        HistoEvent event;
        std::set<int> enabled, disabled;
    };
    const Case cases[] = {
        {HistoEvent::DialogCreated, {1063, 1064, 1066, 1068, 1072},
         {1057, 1059, 1060, 1061, 1065, 1067, 1069, 1071, 1073, 1134}},
        {HistoEvent::ReadStarted, {},
         {1057, 1059, 1060, 1061, 1063, 1065, 1066, 1067, 1068, 1069, 1072, 1073, 1134, MenuItem}},
        {HistoEvent::CountZero, {1063, 1065, 1066, 1067, 1068, MenuItem}, {1069, 1073}},
        {HistoEvent::ReadComplete, {1057, 1059, 1060, 1061, 1063, 1065, 1066, 1067, 1068, 1134, MenuItem}, {1069, 1073}},
        {HistoEvent::ReadFailed, {1063, 1066, 1068, MenuItem}, {}},
        {HistoEvent::StartChosen, {1071}, {1057, 1059, 1060, 1061, 1063, 1064, 1065, 1066, 1067, 1069, 1072, 1073}},
        {HistoEvent::ShowAllPointsFile, {1071, 1072}, {1069, 1073}},
        {HistoEvent::ShowSelectedPointsFile, {1069, 1073},
         {1057, 1059, 1060, 1061, 1063, 1064, 1065, 1066, 1067, 1071, 1072}},
        {HistoEvent::Reverse, {1069, 1073}, {1063, 1064, 1065, 1066, 1067}},
        {HistoEvent::PointsFileRead, {1071, 1134}, {1064, 1066}},
    };
    for (const Case& c : cases) {
        const HistoEnableRule& rule = HistoEnableRuleFor(c.event);
        EXPECT_EQ(Ids(rule.enabled), c.enabled) << static_cast<int>(c.event);
        EXPECT_EQ(Ids(rule.disabled), c.disabled) << static_cast<int>(c.event);
    }
}
