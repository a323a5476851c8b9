// The bulk copy dialog and its summary.
#pragma once
