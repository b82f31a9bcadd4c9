// The save preset dialog's state: the name check, trimming, one save at a time, the failure
// texts, the refused cancel while saving, the close on a new session and late failures.

#include "platform/preferences/preference_store.h"
#include "platform/vesk_error.h"
#include "screens/connection/save_preset_dialog_model.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

class SavePresetDialogTest : public ::testing::Test {
protected:
    // Each save waits for `gate` and then fails with `failure`, if any.
    SavePresetDialogModel::SaveCallback recorder()
    {
        return [this](QString name) { return hold(this, std::move(name)); };
    }
    static QCoro::Task<void> hold(SavePresetDialogTest* test, QString name)
    {
        test->names.push_back(name);
        const SharedCompletion<void> gate = test->gate;
        co_await gate;
        if (test->failure) {
            std::rethrow_exception(test->failure);
        }
    }
    void spin()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<DeviceSession> session; // none is needed: the dialog only compares
    SavePresetDialogModel dialog;
    SharedCompletion<void> gate;
    std::exception_ptr failure;
    std::vector<QString> names;
};

} // namespace

TEST_F(SavePresetDialogTest, BlankNamesAreRefusedAndNamesTrimmed)
{
    dialog.show(QStringLiteral("Preset 3"), session, recorder());
    EXPECT_EQ(dialog.initialName(), QStringLiteral("Preset 3"));
    dialog.submit(QStringLiteral("   "));
    EXPECT_EQ(dialog.nameError(), QStringLiteral("Enter a preset name."));
    EXPECT_FALSE(dialog.saving());
    EXPECT_TRUE(names.empty());

    dialog.submit(QStringLiteral("  Live set \t"));
    dialog.submit(QStringLiteral("Live set")); // a second Enter while saving
    spin();
    EXPECT_TRUE(dialog.nameError().isEmpty());
    EXPECT_TRUE(dialog.saving());
    dialog.cancel(); // refused while saving
    EXPECT_TRUE(dialog.isOpen());
    ASSERT_EQ(names.size(), 1U);
    EXPECT_EQ(names[0], QStringLiteral("Live set"));

    gate.complete();
    spin();
    EXPECT_FALSE(dialog.isOpen());
}

TEST_F(SavePresetDialogTest, FailuresKeepTheDialogOpenWithTheirText)
{
    struct Case {
        std::exception_ptr failure;
        const char* text;
    } cases[] = {
        {std::make_exception_ptr(
             StateError(QStringLiteral("Connection lost. Reconnect to save a preset."))),
         "Connection lost. Reconnect to save a preset."},
        {std::make_exception_ptr(PreferenceStoreError(PreferenceStoreError::Kind::platformError,
                                                      QStringLiteral("disk full"))),
         "Could not save the preset. Try again."},
        {std::make_exception_ptr(TimeoutError(QStringLiteral("slow"))),
         "Could not save the preset. Try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        gate = SharedCompletion<void>();
        failure = c.failure;
        const SharedCompletion<void> closed = dialog.show(QStringLiteral("P"), session, recorder());
        dialog.submit(QStringLiteral("P"));
        gate.complete();
        spin();
        EXPECT_TRUE(dialog.isOpen());
        EXPECT_FALSE(dialog.saving());
        EXPECT_EQ(dialog.errorText(), QString::fromUtf8(c.text));
        // A new try clears the text while it runs.
        gate = SharedCompletion<void>();
        dialog.submit(QStringLiteral("P"));
        EXPECT_TRUE(dialog.errorText().isEmpty());
        dialog.cancel();
        EXPECT_TRUE(dialog.isOpen());
        gate.complete();
        spin();
        dialog.cancel();
        EXPECT_FALSE(dialog.isOpen());
        EXPECT_TRUE(closed.isCompleted());
    }
}

TEST_F(SavePresetDialogTest, ALateFailureIsDroppedAndANewSessionClosesIt)
{
    failure = std::make_exception_ptr(StateError(QStringLiteral("too late")));
    const SharedCompletion<void> closed = dialog.show(QStringLiteral("P"), session, recorder());
    dialog.submit(QStringLiteral("P"));
    // The connection goes while the save runs: the dialog closes, whatever the save does.
    dialog.followSession(nullptr);
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_TRUE(closed.isCompleted());
    // Opened again before the old save fails: its failure is not this dialog's.
    SharedCompletion<void> gateOfFirst = gate;
    gate = SharedCompletion<void>();
    dialog.show(QStringLiteral("Q"), session, recorder());
    gateOfFirst.complete();
    spin();
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_TRUE(dialog.errorText().isEmpty());
    EXPECT_FALSE(dialog.saving());
    EXPECT_EQ(dialog.initialName(), QStringLiteral("Q"));
}
