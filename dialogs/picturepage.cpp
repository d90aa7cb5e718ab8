#include "dialogs/picturepage.h"
