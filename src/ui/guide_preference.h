#pragma once
// The persistent "guide seen" flag of one page, kept under a fixed key in the preference store.
// A value given to markSeen() wins over a read that was still pending.

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace vesk {

class PreferenceStore;

class GuidePreference : public std::enable_shared_from_this<GuidePreference> {
public:
    // Keys of the pages that keep a guide flag.
    static constexpr const char* controlTutorialSeen = "control_tutorial_seen";
    static constexpr const char* euclideanTutorialSeen = "euclidean_tutorial_seen";
    static constexpr const char* fluteTutorialSeen = "flute_tutorial_seen";
    static constexpr const char* lifeTutorialSeen = "life_tutorial_seen";
    static constexpr const char* orbitTutorialSeen = "orbit_tutorial_seen";
    static constexpr const char* shakerTutorialSeen = "shaker_tutorial_seen";
    static constexpr const char* sketchTutorialSeen = "sketch_tutorial_seen";
    static constexpr const char* thereminTutorialSeen = "theremin_tutorial_seen";
    static constexpr const char* cvMidiLearnHideGuide = "cv_midi_learn_hide_guide";

    // `store` may be null: there is no store on this platform.
    static std::shared_ptr<GuidePreference> create(QString key,
                                                   std::shared_ptr<PreferenceStore> store);

    const QString& key() const { return _key; }
    std::optional<bool> cachedSeen() const { return _cachedSeen; }

    QCoro::Task<bool> readSeen();
    QCoro::Task<void> markSeen(bool seen);

private:
    GuidePreference(QString key, std::shared_ptr<PreferenceStore> store);

    QString _key;
    std::shared_ptr<PreferenceStore> _store;
    std::optional<bool> _cachedSeen;
};

} // namespace vesk
