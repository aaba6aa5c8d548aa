#pragma once
// What only the password store's own unit and the tests look at.

// The wait of a call that names no time, in ms: 5000. A test shortens it to meet a store that
// answers too late.
extern int passwordStoreTimeoutMs;
