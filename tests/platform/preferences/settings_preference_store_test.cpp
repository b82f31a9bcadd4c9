/*
 * Writes preferences to a file in a temporary folder and checks what can be read back. Where
 * persistence matters, a second store on the same path does the reading, so the values must have
 * gone through the file. Each operation is a task that runTask runs to its end, handing back the
 * value or throwing the failure. The later tests tell the failures apart: a value of another kind,
 * a file that cannot be written or parsed, and a change callback that throws.
 */
#include "platform/preferences/settings_preference_store.h"
#include "support/run_task.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::runTask;

TEST(SettingsPreferenceStore, ValuesSurviveANewStoreOnTheSameFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    {
        SettingsPreferenceStore store(path);
        runTask(store.setBool(QStringLiteral("seen"), true));
        runTask(store.setBool(QStringLiteral("off"), false));
        // The comma, the quotes and the umlaut must all come back unchanged from a text file in
        // which some of them could be taken for syntax.
        runTask(store.setString(QStringLiteral("name"), QStringLiteral("Bühne, \"1\"")));
        // Lists of none, one and two items are separate cases: an empty list must not read as
        // absent, a single item must not turn into a plain string, and an empty last item must not
        // be dropped.
        runTask(store.setStringList(QStringLiteral("none"), {}));
        runTask(store.setStringList(QStringLiteral("one"), {QStringLiteral("{\"a\":1}")}));
        runTask(store.setStringList(QStringLiteral("two"), {QStringLiteral("x"), QString()}));
        // Written through at once: the file holds the values before the store goes away.
        EXPECT_TRUE(QFileInfo(path).size() > 0);
    }
    SettingsPreferenceStore store(path);
    // The getters return optionals, so a stored false stays distinct from a key that was never
    // set.
    EXPECT_EQ(runTask(store.getBool(QStringLiteral("seen"))), true);
    EXPECT_EQ(runTask(store.getBool(QStringLiteral("off"))), false);
    EXPECT_EQ(runTask(store.getBool(QStringLiteral("absent"))), std::nullopt);
    EXPECT_EQ(runTask(store.getString(QStringLiteral("name"))), QStringLiteral("Bühne, \"1\""));
    EXPECT_EQ(runTask(store.getStringList(QStringLiteral("none"))), QStringList{});
    EXPECT_EQ(runTask(store.getStringList(QStringLiteral("one"))),
              QStringList{QStringLiteral("{\"a\":1}")});
    EXPECT_EQ(runTask(store.getStringList(QStringLiteral("two"))),
              (QStringList{QStringLiteral("x"), QString()}));
}

TEST(SettingsPreferenceStore, RemoveDeletesTheKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    SettingsPreferenceStore store(path);
    runTask(store.setBool(QStringLiteral("seen"), true));
    runTask(store.remove(QStringLiteral("seen")));
    // Reads through a new store, which shows that the removal reached the file and not just the
    // first store's own state.
    EXPECT_EQ(runTask(SettingsPreferenceStore(path).getBool(QStringLiteral("seen"))), std::nullopt);
}

TEST(SettingsPreferenceStore, AValueOfAnotherKindIsATypeError)
{
    QTemporaryDir dir;
    SettingsPreferenceStore store(dir.filePath(QStringLiteral("prefs.ini")));
    runTask(store.setString(QStringLiteral("text"), QStringLiteral("maybe")));
    runTask(
        store.setStringList(QStringLiteral("list"), {QStringLiteral("a"), QStringLiteral("b")}));
    // Reading never converts: text does not become a bool, and a list is not joined into one
    // string.
    EXPECT_THROW(runTask(store.getBool(QStringLiteral("text"))), TypeError);
    EXPECT_THROW(runTask(store.getString(QStringLiteral("list"))), TypeError);
}

TEST(SettingsPreferenceStore, AFailedWriteIsReportedNotSaved)
{
    QTemporaryDir dir;
    // The file's place is taken by a folder, so it can never be written.
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    ASSERT_TRUE(QDir().mkpath(path));
    SettingsPreferenceStore store(path);
    try {
        runTask(store.setBool(QStringLiteral("seen"), true));
        // Returns from the test, since there is no error to inspect when the write went through.
        FAIL() << "the write must fail";
    } catch (const PreferenceStoreError& error) {
        EXPECT_EQ(error.kind(), PreferenceStoreError::Kind::platformError);
    }
}

TEST(SettingsPreferenceStore, AMalformedFileFailsReads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The "seen" line is well formed and stands before the broken header. The read must still
    // throw, not return true or report the key as absent.
    file.write("[General]\nseen=true\n[broken\n");
    // Closing flushes the text to disk before the store looks at the file.
    file.close();
    // Constructing the store must not throw; the damage shows up at the first read.
    SettingsPreferenceStore store(path);
    EXPECT_THROW(runTask(store.getBool(QStringLiteral("seen"))), PreferenceStoreError);
}

TEST(SettingsPreferenceStore, UpdateStringListWritesTheChangeOrNothingWhenItThrows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    SettingsPreferenceStore store(path);
    std::vector<std::optional<QStringList>> seen;
    // Keeps each list it is handed. The first update passes nullopt for the absent key and stores
    // one item; the second passes that one item and stores two.
    PreferenceStore::StringListChange append = [&seen](std::optional<QStringList> list) {
        seen.push_back(list);
        QStringList next = list.value_or(QStringList{});
        next.append(QStringLiteral("x, \"y\""));
        return next;
    };
    runTask(store.updateStringList(QStringLiteral("list"), append));
    runTask(store.updateStringList(QStringLiteral("list"), append));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::nullopt);
    EXPECT_EQ(seen[1], QStringList{QStringLiteral("x, \"y\"")});

    // The return type is spelled out because a body that only throws would be deduced as void and
    // would not fit StringListChange.
    PreferenceStore::StringListChange refuse = [](std::optional<QStringList>) -> QStringList {
        throw StateError(QStringLiteral("no"));
    };
    EXPECT_THROW(runTask(store.updateStringList(QStringLiteral("list"), refuse)), StateError);
    // A new store still finds the two items, so the throwing change altered nothing in the file.
    EXPECT_EQ(runTask(SettingsPreferenceStore(path).getStringList(QStringLiteral("list"))),
              (QStringList{QStringLiteral("x, \"y\""), QStringLiteral("x, \"y\"")}));
}
