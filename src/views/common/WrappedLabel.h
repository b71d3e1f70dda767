#pragma once

class QLabel;

// A word-wrapping label centred in a column gets its one-line height from the layout, so its
// later lines are cut off. Fixes its size to the width its text needs, at most `widest`, and
// the height its wrapped lines take at that width. Call again after the text changes.
void fitWrappedLabel(QLabel *label, int widest);
