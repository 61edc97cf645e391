/*
 * Hands out one function-local static set of openers, built on the first call.
 */
#include "pages/projects/kestProjectCommandOpeners.h"

kestProjectCommandOpeners& ProjectCommandOpeners()
{
    static kestProjectCommandOpeners openers;
    return openers;
}
