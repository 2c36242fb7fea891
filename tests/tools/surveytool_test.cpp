// hxmwd-tool survey takes only numbers the link could hand the computation: a
// temperature or count that is no number in the C locale, not finite, or beyond
// the probe's 16-bit readings is refused with status 1 and nothing printed.
#include "surveyfixture.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Each test gets a fresh temporary directory holding the ideal compensation block as block.bin,
// plus the counts the forward model gives for fixed parameters.
class SurveyTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const CompensationBlock block = surveyfixture::IdealBlock();
        const auto bytes = block.Bytes();
        // Failing this assertion ends SetUp, so the test body never runs against a missing block
        // file.
        ASSERT_TRUE(testsupport::writeAll(Block(), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                              qsizetype(bytes.size()))));
        // The counts are passed to the tool as decimal text, as a user would type them.
        for (auto c : surveyfixture::ForwardSample({30.0, 200.0, 45.0, 60.0}, 0.5).Counts)
            m_counts << QString::number(c);
    }
    QString Block() const { return m_dir.filePath(QStringLiteral("block.bin")); }
    testsupport::ProcessResult Run(const QStringList& counts, const QString& temperature) const
    {
        // The argument order is survey, then the block path, then the counts, with the temperature
        // last.
        return testsupport::runTool(QStringList{QStringLiteral("survey"), Block()} + counts +
                                    QStringList{temperature});
    }

    QTemporaryDir m_dir;
    QStringList m_counts;
};

TEST_F(SurveyTool, ATemperatureOrCountNoReadingCanHoldIsRefused)
{
    const QString temperature = QString::number(surveyfixture::kRawTemperature);
    // A first run with nothing changed must succeed, so each refusal below can only come from the
    // one argument that was replaced.
    const auto good = Run(m_counts, temperature);
    ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_TRUE(good.out.contains("\nValid\t1")) << good.out.toStdString();
    EXPECT_TRUE(good.out.contains("Temperature\t600.000000")) << good.out.toStdString();

    const struct {
        int argument; // 0..5 a count, 6 the temperature
        const char* text;
    } cases[] = {
        {6, "9,3"},  {6, "nan"},    {6, "inf"},   {6, "-inf"},   {6, "1e300"}, {6, "-1e300"},
        {6, "70000"}, {6, ""},      {6, "60abc"}, {0, "nan"},    {0, "1e300"}, {3, "65536"},
        {5, "-1"},   {2, "100.5"},  {1, "9,3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.argument) + " " + c.text);
        QStringList counts = m_counts;
        QString t = temperature;
        (c.argument == 6 ? t : counts[c.argument]) = QString::fromUtf8(c.text);
        const auto r = Run(counts, t);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // The error must name which kind of argument was refused. For example, 65536 is one past
        // 65535, the largest 16-bit reading, and "9,3" has no meaning in the C locale.
        EXPECT_TRUE(r.err.contains(c.argument == 6 ? "temperature" : "count")) << r.err.toStdString();
    }
}

} // namespace
