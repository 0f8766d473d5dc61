#pragma once
// The record information page and the background colour of the required
// entry boxes.

#include <QColor>
#include <vector>

class QWidget;

// Fills the information page with the list's selected record.
void ShowRecordInfo();
// Normal and focused background of every edit, combo and date box of the list.
void SetListBackgroundColor(const std::vector<QWidget*>& controls, const QColor& color);
