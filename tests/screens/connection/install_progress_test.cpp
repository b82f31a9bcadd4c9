/*
 * Checks, as one table, how installProgress turns an optional USB transfer percentage and an
 * optional module status into a line of text and an optional bar value. The ota helper fills in a
 * row's status, and a single loop runs the rows and compares both outputs. The rows also cover
 * percentages outside 0 to 100, sizes of zero or less, and byte counts that are negative or larger
 * than the size.
 */
#include "screens/connection/install_progress.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

OtaStatus ota(OtaPhase phase, int64_t bytes = 0, int64_t size = 0, int64_t error = 0)
{
    return OtaStatus{phase, bytes, size, error, QStringLiteral("1.0.9")};
}

TEST(InstallProgress, LineAndBarForEveryBranch)
{
    // Multiplying kHuge / 2 by 100 before dividing would overflow int64_t, yet its row must still
    // read 50%.
    constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
    struct Case {
        std::optional<int> transfer;
        std::optional<OtaStatus> status;
        QString text;
        std::optional<double> value;
    };
    // The text cuts the percentage down while the bar keeps the fraction: 2479 of 2480 reads 99%.
    // 29 of 100 must read 29%, although 0.29 * 100 truncated in doubles gives 28.
    const Case cases[] = {
        // The USB transfer wins over any status the module reported.
        {40, ota(OtaPhase::writing, 1, 2), "Transferring over USB… 40%", 0.4},
        {0, std::nullopt, "Transferring over USB… 0%", 0.0},
        {130, std::nullopt, "Transferring over USB… 100%", 1.0},
        {-5, std::nullopt, "Transferring over USB… 0%", 0.0},
        {std::nullopt, ota(OtaPhase::writing, 1240, 2480), "Writing firmware… 50%", 0.5},
        {std::nullopt, ota(OtaPhase::writing, 29, 100), "Writing firmware… 29%", 0.29},
        {std::nullopt, ota(OtaPhase::writing, 2479, 2480), "Writing firmware… 99%",
         2479.0 / 2480.0},
        // Size not known yet: no division, an indeterminate bar.
        {std::nullopt, ota(OtaPhase::writing, 500, 0), "Writing firmware… 0%", std::nullopt},
        {std::nullopt, ota(OtaPhase::writing, 5, -1), "Writing firmware… 0%", std::nullopt},
        {std::nullopt, ota(OtaPhase::writing, 5000, 2480), "Writing firmware… 100%", 1.0},
        {std::nullopt, ota(OtaPhase::writing, -20, 2480), "Writing firmware… 0%", 0.0},
        {std::nullopt, ota(OtaPhase::writing, kHuge / 2, kHuge), "Writing firmware… 50%", 0.5},
        {std::nullopt, ota(OtaPhase::failed, 0, 0, 7), "Update failed (code 7).", std::nullopt},
        {std::nullopt, ota(OtaPhase::checking), "Checking firmware…", std::nullopt},
        {std::nullopt, ota(OtaPhase::rebooting, 0, 0, 3), "Update failed (code 3).", std::nullopt},
        {std::nullopt, ota(OtaPhase::rebooting), "Restarting module…", std::nullopt},
        {std::nullopt, ota(OtaPhase::ready), "Preparing update…", std::nullopt},
        {std::nullopt, ota(OtaPhase::idle), "Preparing update…", std::nullopt},
        {std::nullopt, std::nullopt, "Preparing update…", std::nullopt},
    };
    for (const Case& c : cases) {
        const InstallProgress shown = installProgress(c.transfer, c.status);
        EXPECT_EQ(shown.text, c.text);
        // Presence is asserted first, because the value is dereferenced below whenever the row
        // expects one.
        ASSERT_EQ(shown.value.has_value(), c.value.has_value()) << c.text.toStdString();
        if (c.value) {
            EXPECT_NEAR(*shown.value, *c.value, 1e-9) << c.text.toStdString();
        }
    }
}

} // namespace
} // namespace vesk
