/* Compiled for 32- and 64-bit targets, as C and as C++, without building
   anything: the record layout assertions of the public header must hold for
   both pointer sizes. */
#include "qz_vostrel.h"
