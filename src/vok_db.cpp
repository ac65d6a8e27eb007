#include "vok_db.h"

int16_t FirstAdd() { return -1; }
int16_t AddDatensatz() { return -1; }
void assign_data() {}
void UpdateDatensatz(DUMMY*) {}
int16_t ChangeDatensatz(DUMMY*) { return -1; }
void DeleteDatensatz(DUMMY*) {}
void AddMulti(DUMMY*, DUMMY*) {}
DUMMY* FindDatensatz(DUMMY*) { return nullptr; }
void CountChange() {
    if (Anzahl_Changes < INT16_MAX) ++Anzahl_Changes;
}
void vok_db_fail_allocation_after(long) {}
