import { configure } from '@testing-library/react';

// The default second for findBy/waitFor is too short when the suite shares two cores with builds.
configure({ asyncUtilTimeout: 5000 });
