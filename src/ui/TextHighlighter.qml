import QtQml

// Turns plain text into styled text (keyword highlighting). Users override `styled`; this one
// changes nothing.
QtObject {
    function styled(text: string): string {
        return text;
    }
}
