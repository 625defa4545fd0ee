#pragma once
// The one place the session reaches the message port that core code tells the
// user through; where that port lives may change without the session noticing.
#include "files/message_port.h"
