// The identity screens' own texts, in one place because several screens and toasts share them.

export const TEXTS = {
  vision: 'Our vision is to build trust in the lives of our customers while giving them time back in their day.',
  landingTagline: 'Secure, organize, and share your most important information',
  signInHeading: 'Log in to your account',
  signUpHeading: 'Create an account',
  codeDeliveryNote:
    'By selecting Get Code, you agree TALVO may deliver a one-time verification code to you using the delivery method above.',
  ratesNote: "Your mobile carrier's message and data rates may apply.",
  codeHeading: 'Enter verification code',
  codeSentTo: 'Enter the 6-digit verification code we just texted to your mobile number,',
  failedToSendCode: 'Authorization Error. Failed to send code.',
  incorrectCode: 'Incorrect verification code. Please try again.',
  maxAttempts:
    'You have reached your max attempts to confirm the code. Please click the Resend Code button below to send a new code.',
  mailAccountSignedIn: 'You have been successfully logged in. Please close this window!',
  accountLockedTitle: 'Account Locked',
  accountLocked: 'Attempt limit exceeded. Account has been locked. Please try again in 5 minutes.',
  couldNotCreateAccount: 'Authorization Error. Could not create account.',
  unexpectedError: 'An unexpected error has occurred.',
  signUpIncorrectCode: 'Incorrect verification code provided.  Please try again.',
  signUpAttemptsUsedUp: [
    '3 consecutive failed attempts to provide the correct 6-digit',
    'confirmation code. Please click the "Resend Code"-button to send another 6-digit',
    'confirmation code.',
  ].join('\n        '),
  unableToCreateAccount: 'Unable to Create Account',
  tryLoggingIn: 'Try logging in instead.',
  privacyHeading: 'Privacy is a human right',
  privacyText:
    'TALVO is committed to keeping your personal information private and secure. We do not share or sell any of your information with any third parties.',
  agreeToTerms: 'I agree with TALVO’s Terms of Use',
  photoTooLarge: (limit: number | string) =>
    `The file size of the photo you provided exceeds ${limit}MB. Please provide a smaller profile photo.`,
  adjustCrop: "Adjust the image crop to your liking and click Save Photo when you're done.",
  logOutText: "If you log out, you won't be able to log in again without a\n              reliable internet connection.",
  deleteWarning: 'Once your TALVO account is deleted it cannot be recovered. Are you sure you want to proceed?',
  deleteWhy: "We're sorry to see you go. If you could, please leave a comment about why you're leaving TALVO.",
} as const;
