#pragma once
// The cards of an app page's guide and where the guide stands: the card shown (none while the
// guide is closed; the first is the intro) and whether the task it asks for was done.

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace vesk {

template <typename Lesson> struct LessonCard {
    Lesson lesson;
    const char* title;
    const char* text;
};

// `Lesson` counts from the intro; the cards stand in the order of their lessons.
template <typename Lesson, std::size_t N> class LessonGuide {
public:
    using Cards = std::array<LessonCard<Lesson>, N>;

    explicit LessonGuide(const Cards& cards) : _cards(cards) {}

    std::optional<Lesson> lesson() const { return _lesson; }
    bool shown() const { return _lesson.has_value(); }
    bool introShown() const { return _lesson == intro; }
    bool hasBack() const { return _lesson && *_lesson != intro; }
    bool lastShown() const { return _lesson == last; }
    int index() const { return _lesson ? static_cast<int>(*_lesson) : -1; }
    bool done() const { return _done; }
    QString title() const { return _lesson ? title(*_lesson) : QString(); }
    QString text() const { return _lesson ? text(*_lesson) : QString(); }
    QString title(Lesson lesson) const { return QString::fromUtf8(card(lesson).title); }
    QString text(Lesson lesson) const { return QString::fromUtf8(card(lesson).text); }

    // The card after the one shown; none after the last, where Next closes the guide.
    std::optional<Lesson> next() const
    {
        if (!_lesson || *_lesson == last) {
            return std::nullopt;
        }
        return static_cast<Lesson>(static_cast<int>(*_lesson) + 1);
    }
    // The card before the one shown, which has one (hasBack()).
    Lesson previous() const { return static_cast<Lesson>(static_cast<int>(*_lesson) - 1); }

    void show(std::optional<Lesson> lesson)
    {
        _lesson = lesson;
        _done = false;
    }
    // True when it marked `lesson`: shown and not done before.
    bool markDone(Lesson lesson)
    {
        if (_lesson != lesson || _done) {
            return false;
        }
        _done = true;
        return true;
    }

private:
    static constexpr Lesson intro = static_cast<Lesson>(0);
    static constexpr Lesson last = static_cast<Lesson>(N - 1);

    const LessonCard<Lesson>& card(Lesson lesson) const
    {
        return _cards[static_cast<std::size_t>(lesson)];
    }

    const Cards& _cards;
    std::optional<Lesson> _lesson;
    bool _done = false;
};

} // namespace vesk
