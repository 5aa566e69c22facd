#pragma once

// Scales the windows by the screen's device pixel ratio and draws icons from their larger images, so that
// the console stays sharp and laid out on high-density screens. Call before the application object exists.
void EnableHighDpi();
