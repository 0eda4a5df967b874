import { useState } from 'react';
import { authService } from '../api/authService';

/**
 * The "Get Code" step: texts a code to the number when `ready`, at most one request at a time.
 * `onSent` follows a delivered request, `onFailure` a refused one.
 */
export function useSendCode(mobileNumber: string, ready: boolean, onSent: () => void, onFailure: (failure: unknown) => void) {
  const [sending, setSending] = useState(false);
  const sendCode = async () => {
    if (!ready || sending) return;
    setSending(true);
    try {
      await authService.sendVerificationCodeToMobileNumber(mobileNumber);
    } catch (failure) {
      setSending(false);
      onFailure(failure);
      return;
    }
    setSending(false);
    onSent();
  };
  return { sending, sendCode };
}
