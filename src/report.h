// The report menu and the report files.
#pragma once

#include <cstdint>
#include "vok_writer.h"
#include "state.h"

// The report being written; null between two reports.
extern VokWriter* Report_Datei;

void ReportDialog();
int16_t SetReportFile();
void ReportLastFalse();
void ReportNotYet();
void ReportSchwierig();
void ReportFalse();
void ReportImmer();
void ReportLektion();
int16_t HandleReport(const DUMMY* entry);
