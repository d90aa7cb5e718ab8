#include "dialogs/fontpage.h"
