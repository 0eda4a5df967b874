// The terms of use this release asks the user to accept.
import { writeTosValid } from '../core/session/session';
import { userProfileService } from './api/userProfileService';

/** The version sent when the terms are accepted. */
export const TERMS_VERSION = 2;

/** Accepts this version for the signed-in user and stores the terms flag the service answers with. */
export async function acceptTerms(): Promise<void> {
  const answer = await userProfileService.agreeOnTerms(TERMS_VERSION);
  writeTosValid((answer as { tos_valid?: unknown } | null)?.tos_valid);
}

export interface TermsSection {
  heading: string;
  paragraphs: readonly string[];
}

export const TERMS_OF_USE_TITLE = 'TALVO Terms of Use';

export const TERMS_OF_USE: readonly TermsSection[] = [
  {
    heading: '1. About these terms',
    paragraphs: [
      'These terms govern your use of the TALVO applications and services. By creating an account or using TALVO you agree to them. If you do not agree, do not use TALVO.',
    ],
  },
  {
    heading: '2. Your account',
    paragraphs: [
      'Your account is tied to your mobile number, which you confirm with a one-time code each time you sign in. Keep your phone and your number secure: anyone who can receive your codes can reach your account.',
      'You must give accurate details when you create your account and keep them up to date. You are responsible for what happens in your account.',
    ],
  },
  {
    heading: '3. Your information',
    paragraphs: [
      'You keep all rights in the files, pictures, notes, passwords and messages you store or share with TALVO. You allow TALVO to store, process and transmit them only as needed to provide the service to you and to the people you choose to share them with.',
      'TALVO does not sell your information or share it with third parties for their own purposes. How we handle personal information is described in the Privacy Policy.',
    ],
  },
  {
    heading: '4. Sharing',
    paragraphs: [
      'When you share a file, a note, a password or a message with a connection or through a secure link, the recipient can see and may keep a copy of it. Share only with people you trust, and only information you have the right to share.',
    ],
  },
  {
    heading: '5. Acceptable use',
    paragraphs: [
      'Do not use TALVO to break the law, to infringe the rights of others, to send unsolicited messages, to spread malicious software, or to interfere with the service or other users. Files found to contain malicious software are quarantined.',
    ],
  },
  {
    heading: '6. Availability and changes',
    paragraphs: [
      'We work to keep TALVO available and your information safe, but the service is provided as is and may sometimes be interrupted. We may change these terms; when we do, we will ask you to accept the new version before you continue.',
    ],
  },
  {
    heading: '7. Closing your account',
    paragraphs: [
      'You may delete your account at any time from your profile. Once deleted, your account and the information stored in it cannot be recovered.',
    ],
  },
  {
    heading: '8. Contact',
    paragraphs: ['Questions about these terms can be sent to TALVO through the support page.'],
  },
];
