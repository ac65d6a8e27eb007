#include "report.h"

FILE* Report_Datei = nullptr;

void ReportDialog() {}
int16_t SetReportFile() { return -1; }
void ReportLastFalse() {}
void ReportNotYet() {}
void ReportSchwierig() {}
void ReportFalse() {}
void ReportImmer() {}
void ReportLektion() {}
int16_t HandleReport(const DUMMY*) { return -1; }
