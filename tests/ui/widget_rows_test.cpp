// Keeping a list of widget rows in step with a list of records: the rows
// that stay keep their widgets, the others get new ones, and the list ends
// in the new order whatever changed.

#include "ui/widgets/WidgetRows.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Keys are the addresses of these letters.
const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::vector<const void*> keys(const std::string& letters)
{
    std::vector<const void*> out;
    for (char c : letters)
        out.push_back(&kLetters[kLetters.find(c)]);
    return out;
}

std::string shownLetters(const QListWidget& list)
{
    std::string out;
    for (int i = 0; i < list.count(); ++i)
        out += qobject_cast<QLabel*>(list.itemWidget(list.item(i)))->text().toStdString();
    return out;
}

} // namespace

TEST(WidgetRows, RowsThatStayKeepTheirWidgetsAndTheListTakesTheNewOrder)
{
    struct Case {
        const char* shown;
        const char* fresh;
        const char* made; // the letters that get new widgets
    };
    const std::vector<Case> cases = {
        {"", "ABC", "ABC"},
        {"ABC", "ABC", ""},
        {"ACE", "ABCDE", "BD"},    // added in the middle
        {"ABCDE", "ACE", ""},      // removed
        {"ABCDE", "BCDEA", "A"},   // the first row renamed to sort last
        {"ABCDE", "EABCD", "E"},   // the last moves first
        {"ABCDEF", "ADBCEF", "D"}, // one row renamed to sort earlier
        {"ABC", "", ""},
        // Ten new rows of twenty: cheaper to build all of them anew.
        {"ABCDEFGHIJ", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " -> " + c.fresh);
        QListWidget list;
        const std::string shown = c.shown;
        fillWidgetRows(&list, static_cast<int>(shown.size()),
                       [&](int i, QListWidgetItem*) { return new QLabel(QString(QChar(shown[i]))); });
        std::map<char, QWidget*> before;
        for (int i = 0; i < list.count(); ++i)
            before[shown[static_cast<std::size_t>(i)]] = list.itemWidget(list.item(i));

        const std::string fresh = c.fresh;
        std::string made;
        syncWidgetRows(&list, keys(shown), keys(fresh), [&](int i, QListWidgetItem* item) {
            made += fresh[static_cast<std::size_t>(i)];
            EXPECT_EQ(list.row(item), i);
            return new QLabel(QString(QChar(fresh[static_cast<std::size_t>(i)])));
        });
        EXPECT_EQ(shownLetters(list), fresh);
        EXPECT_EQ(made, c.made);
        for (int i = 0; i < list.count(); ++i) {
            const char letter = fresh[static_cast<std::size_t>(i)];
            const bool remade = made.find(letter) != std::string::npos;
            if (!remade) {
                EXPECT_EQ(list.itemWidget(list.item(i)), before.at(letter)) << letter;
            }
        }
    }
}

// The list made for widget rows places its row widgets once after a change,
// not for every row the change adds or removes: they end where a plain list
// puts them.
TEST(WidgetRows, ARowListPlacesItsWidgetsWhereAPlainListDoes)
{
    QListWidget plain;
    WidgetRowList rows;
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    const auto sync = [](QListWidget& list, const std::string& shown, const std::string& fresh) {
        syncWidgetRows(&list, keys(shown), keys(fresh), [&](int i, QListWidgetItem*) {
            return new QLabel(QString(QChar(fresh[static_cast<std::size_t>(i)])));
        });
    };
    for (QListWidget* list : {&plain, static_cast<QListWidget*>(&rows)}) {
        list->resize(200, 300);
        list->show();
        sync(*list, "", "ACEGI");
    }
    settle();
    const char* steps[][2] = {
        {"ACEGI", "ABCDEFGHI"}, {"ABCDEFGHI", "BDFH"}, {"BDFH", "HBDF"}, {"HBDF", "ABCDEFGHIJKLMNOPQRST"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step[0]) + " -> " + step[1]);
        sync(plain, step[0], step[1]);
        sync(rows, step[0], step[1]);
        settle();
        ASSERT_EQ(shownLetters(rows), step[1]);
        for (int i = 0; i < rows.count(); ++i) {
            const QWidget* placed = rows.itemWidget(rows.item(i));
            EXPECT_EQ(placed->geometry(), plain.itemWidget(plain.item(i))->geometry()) << i;
            EXPECT_TRUE(rows.visualItemRect(rows.item(i)).contains(placed->geometry())) << i;
        }
    }
}
