#pragma once
// The records that travel in the framework archive are run-time classes the
// archive can name and re-create. RegisterRecordClasses enters them once,
// before the application starts, and builds the process's reserved property
// names with them; calling it again is harmless.

void RegisterRecordClasses();
