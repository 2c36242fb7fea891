/*
 * Saves and loads the probe mode block of the job data file. The settings and tables are encoded
 * into one block and written at a fixed offset, and the same span is read back and decoded.
 */
#include "probe/probemodefile.h"

#include "base/binaryfile.h"
#include "store/jobfile.h"
#include "store/probemodeblock.h"
#include "store/storefiles.h"

StoreStatus SaveProbeModeBlock(const QString& jobFile, const DecodeSettings& settings, const SequenceTables& tables)
{
    const ProbeModeBlock block{settings, tables};
    // The two failure statuses passed in carry the texts for a missing file and a failed write; on
    // success, only the message is replaced.
    StoreStatus status = StoreFiles::WriteSection(
        jobFile, JobFileLayout::kProbeModeOffset, block.Encode(),
        StoreStatus::Fail(QStringLiteral("找不到当前数据文件!"), QStringLiteral("Can not find the current data file!")),
        StoreStatus::Fail(QStringLiteral("写入文件异常!"), QStringLiteral("Save data file abnormal!")));
    if (status.ok)
        status.message = {QStringLiteral("写入PC机成功!"), QStringLiteral("Write to pc success!")};
    return status;
}

ProbeModeLoad LoadProbeModeBlock(const QString& jobFile, DecodeSettings& settings, SequenceTables& tables)
{
    using R = ProbeModeLoad::Result;
    const auto bytes = StoreFiles::ReadSection(jobFile, JobFileLayout::kProbeModeOffset, JobFileLayout::kProbeModeSize);
    if (!bytes)
        return {R::Failed, CannotOpenFileText(jobFile, {QStringLiteral("找不到用户配置文件!"),
                                                        QStringLiteral("Can't find user profile!")})};
    // The block is decoded from the current values, and the settings and tables are replaced only
    // when it reports Loaded, so a rejected block leaves them as they were.
    ProbeModeBlock block{settings, tables};
    const auto decoded = block.Decode(*bytes);
    switch (decoded.status) {
    case ProbeModeBlock::Status::NotHeld:
        return {R::NotHeld, {}};
    case ProbeModeBlock::Status::Rejected:
        return {R::Failed, decoded.Message};
    case ProbeModeBlock::Status::Loaded:
        break;
    }
    settings = block.Settings;
    tables = block.Tables;
    return {R::Loaded, {QStringLiteral("读取PC机成功!"), QStringLiteral("Read from pc success!")}};
}
