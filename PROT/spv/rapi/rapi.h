// Application-interface router.
#pragma once

// Sorts the routing table; called once by the idle task.
void rap1_7Init();
