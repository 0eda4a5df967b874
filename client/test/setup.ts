import { loadPhoneNumbers } from '../identity/phoneNumber/phoneNumbers';

// The app loads the numbering metadata after its first paint; the tests start with it in.
await loadPhoneNumbers();
