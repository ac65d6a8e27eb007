// The report menu and the report files.
#pragma once

#include <cstdint>
#include "learn.h"
#include "state.h"
#include "vok_writer.h"

// The report being written; null between two reports.
extern VokWriter* Report_Datei;

void ReportDialog();
int16_t SetReportFile();
// One report of a mode into the report file that SetReportFile opened.
void ReportModus(const Lernmodus& modus);
int16_t HandleReport(const DUMMY* entry);
