// The report menu and the report files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "vokabel.h"

extern FILE* Report_Datei;

void ReportDialog();
int16_t SetReportFile();
void ReportLastFalse();
void ReportNotYet();
void ReportSchwierig();
void ReportFalse();
void ReportImmer();
void ReportLektion();
int16_t HandleReport(const DUMMY* entry);
