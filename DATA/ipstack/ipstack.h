// IP stack: its initialisation and its loop, the body of task 13.
#pragma once

void init_ipstack();
void run_ipstack();  // does not return
