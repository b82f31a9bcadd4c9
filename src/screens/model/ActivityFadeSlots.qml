import QtQml

// The two content slots of one activity badge: a new `entry.key` moves to the other slot, so
// the old content fades out while the new fades in; the same key updates the shown slot.
QtObject {
    property var entry: ({ key: "", data: null })
    property int current: 0
    property var slots: [null, null]
    property string shownKey: ""

    function apply() {
        const next = slots.slice();
        if (entry.key !== shownKey) {
            current = 1 - current;
            shownKey = entry.key;
        }
        next[current] = entry.data;
        slots = next;
    }

    onEntryChanged: apply()
    Component.onCompleted: apply()
}
