// The search dialog, its progress box and the two search threads.
#include "SearchDialogs.h"
