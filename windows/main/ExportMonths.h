#pragma once
// The month lists of the export, statistics and report pages, as their
// layout spells them.

#include <QStringList>

QStringList ExportMonthNames();
