#pragma once
// Every export builder, for the pages that run them. Each returns the saved
// file's full path, or "" when nothing was saved; a file that could not be
// written throws EExportError, a query that the server did not answer or
// refused throws EServerQueryError (nothing saved), and a template that
// cannot be opened is told through SetExcelMessageHandler first.

#include "ExcelModule.h"
#include "ExportAllMO.h"
#include "ExportComparison.h"
#include "ExportDrugLists.h"
#include "ExportError.h"
#include "ExportStatistics.h"
#include "ExportUpload.h"
