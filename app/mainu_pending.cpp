// Members of the main window that are not written yet: each group goes when its unit lands.
#include "mainu.h"
