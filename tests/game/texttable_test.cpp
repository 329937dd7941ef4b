// The player's idioms are kept in one block of text per table: it must read, grow, compare
// and replace as the table of strings it stands for.
#include "texttable.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace {

std::vector<QString> Contents(const TTextTable& t)
{
    std::vector<QString> out;
    for (const QString& s : t)
        out.push_back(s);
    return out;
}

void ExpectSame(const TTextTable& t, const std::vector<QString>& model)
{
    ASSERT_EQ(t.size(), model.size());
    EXPECT_EQ(t.empty(), model.empty());
    for (size_t i = 0; i < model.size(); ++i) {
        EXPECT_EQ(t[i], model[i]) << i;
        EXPECT_EQ(t.at(i), model[i]) << i;
        EXPECT_EQ(t.View(i), model[i]) << i;
    }
    EXPECT_EQ(Contents(t), model);
    if (!model.empty()) {
        EXPECT_EQ(t.back(), model.back());
    }
    EXPECT_THROW(t.at(model.size()), std::out_of_range);
}

TEST(TextTable, ReadsGrowsAndComparesAsATableOfStrings)
{
    std::mt19937 gen(7);
    const QString pieces[] = {QString(), QStringLiteral("一"), QStringLiteral("一二三四"), QStringLiteral(" "),
                              QString(40, QChar(u'長')), QStringLiteral("ｱｲｳｴ")};
    TTextTable table;
    std::vector<QString> model;
    ExpectSame(table, model);
    for (int i = 0; i < 200; ++i) {
        const QString& s = pieces[gen() % std::size(pieces)];
        table.push_back(s);
        model.push_back(s);
    }
    ExpectSame(table, model);

    // Equal only with the same texts in the same order, even where the characters in all agree.
    TTextTable copy = table;
    EXPECT_EQ(copy, table);
    copy.push_back(QString());
    EXPECT_NE(copy, table);
    const TTextTable ab = {QStringLiteral("ab"), QStringLiteral("c")}, a_bc = {QStringLiteral("a"), QStringLiteral("bc")};
    EXPECT_NE(ab, a_bc);
    EXPECT_NE(ab, (TTextTable{QStringLiteral("ab"), QStringLiteral("d")}));

    // A list replaces what the table held.
    table = {QStringLiteral("甲乙丙丁"), QString()};
    ExpectSame(table, {QStringLiteral("甲乙丙丁"), QString()});
    table.clear();
    ExpectSame(table, {});
    table.reserve(3, 2);
    table.push_back(QStringLiteral("春夏秋冬"));
    ExpectSame(table, {QStringLiteral("春夏秋冬")});
}

} // namespace
