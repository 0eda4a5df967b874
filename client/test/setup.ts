import { configure } from '@testing-library/react';
import { loadPhoneNumbers } from '../identity/phoneNumber/phoneNumbers';

// The default second for findBy/waitFor is too short when the suite shares two cores with builds.
configure({ asyncUtilTimeout: 5000 });

// The app loads the numbering metadata after its first paint; the tests start with it in.
await loadPhoneNumbers();
