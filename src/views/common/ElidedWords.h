#pragma once

class QLabel;

// A word-wrapping label breaks lines only between words, so a word wider than the label (a long
// table or file name) would be cut off at the label's edge. Shows every such word shortened in
// its middle to the label's width, worked out again from the whole text whenever the label is
// resized, and keeps the whole text as the label's tool tip and accessible name. Call once the
// label has its text and font; a text set later is taken as the new whole text at the next resize.
void elideLongWords(QLabel *label);
