/*
 * Renders a CSV table and a JSON object, where the repeated name a becomes a_2 and its missing
 * cell an empty string.
 */
#include "sql/ExportWriter.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportWriterTest, TheViewModelRendersThroughTheSameWriter)
{
    EXPECT_EQ(renderExport({"a"}, {{"1"}}, QueryExportFormat::csv, std::nullopt),
              QStringLiteral("\"a\"\n\"1\""));
    EXPECT_EQ(QString::fromUtf8(ExportWriter::jsonObject({"b", "a", "a"}, {"1", "2"})),
              QStringLiteral("{\n  \"a\" : \"2\",\n  \"a_2\" : \"\",\n  \"b\" : \"1\"\n}"));
}

} // namespace
