// The search dialog, its progress box and the two search threads.
#pragma once
