// Makes sure no converted middle button stays pressed once the filter can no
// longer see its release.
#pragma once

namespace halvorin {

// If a device holds the converted button: forgets the holder, then posts one
// synthetic middle-button release at the cursor with the current modifier
// flags. Otherwise does nothing. Safe to call any number of times.
void releaseHeldMiddleButton();

}  // namespace halvorin
