import QtQuick

// Turns plain text into styled text (keyword highlighting). Users override `styled`; this one
// changes nothing. `textFormat` names the format `styled` returns.
QtObject {
    property int textFormat: Text.StyledText

    function styled(text: string): string {
        return text;
    }
}
