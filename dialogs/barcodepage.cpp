#include "dialogs/barcodepage.h"
