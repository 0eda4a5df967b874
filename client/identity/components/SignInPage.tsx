import { Anchor, Box, Button, Stack, Text, Title } from '@mantine/core';
import { useState } from 'react';
import { Link, useLocation, useNavigate } from 'react-router-dom';
import { isTokenResponse } from '../../core/http/tokenRefresh';
import { useShell } from '../../core/session/useShell';
import { trackException } from '../../notifications/telemetry/telemetry';
import { authService } from '../api/authService';
import { useSendCode } from '../hooks/useSendCode';
import { TEXTS } from '../identityTexts';
import { isPossibleNumber } from '../phoneNumber/phoneNumbers';
import { codeGrantFailure, signInSendCodeFailure } from '../signIn/authFailures';
import { mailAccountFromSearch, signInMailAccount } from '../signIn/mailAccountSignIn';
import { isSixDigitCode } from '../signIn/verificationCode';
import { BrandPanel } from './BrandVisuals';
import { BackButton, CodeDeliveryNotes, CodeSentHeader, StepColumn, VerificationCodeInput } from './IdentityLayout';
import { showAccountLockedToast, showErrorToast } from './identityToasts';
import { PhoneNumberField } from './PhoneNumberField';

type Step = 'number' | 'code' | 'mail-account-done';

function NumberStep({ mobileNumber, onNumberChange, onCodeSent, wide, error, setError }: {
  mobileNumber: string;
  onNumberChange: (value: string) => void;
  onCodeSent: () => void;
  wide: boolean;
  error: string | null;
  setError: (error: string) => void;
}) {
  const { sending, sendCode } = useSendCode(mobileNumber, isPossibleNumber(mobileNumber), onCodeSent, (failure) => {
    const kind = signInSendCodeFailure(failure);
    if (kind === 'code-failed-to-send') setError(TEXTS.failedToSendCode);
    else if (kind === 'account-locked') showAccountLockedToast();
  });

  return (
    <>
      <Title order={1} size="h2">{TEXTS.signInHeading}</Title>
      <PhoneNumberField value={mobileNumber} onChange={onNumberChange} onSubmit={() => void sendCode()} placeholder="Mobile Number" error={error} autoFocus />
      <Button onClick={() => void sendCode()} disabled={!isPossibleNumber(mobileNumber)} loading={sending} fullWidth>
        Get Code
      </Button>
      <CodeDeliveryNotes />
      {wide ? (
        <Text size="sm" ta="center">
          <Anchor component={Link} to="/signup">Create Account</Anchor>
        </Text>
      ) : (
        <Button component={Link} to="/" variant="subtle">Cancel</Button>
      )}
    </>
  );
}

function CodeStep({ mobileNumber, onBack, onSignedIn }: {
  mobileNumber: string;
  onBack?: () => void;
  onSignedIn: () => Promise<void>;
}) {
  const [code, setCode] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [verifying, setVerifying] = useState(false);
  const [resending, setResending] = useState(false);
  const [attemptsUsedUp, setAttemptsUsedUp] = useState(false);
  const canVerify = isSixDigitCode(code) && !verifying && !resending && !attemptsUsedUp;

  const verify = async () => {
    if (!canVerify) return;
    const entered = code;
    setCode('');
    setError(null);
    setVerifying(true);
    try {
      const { data } = await authService.loginWithSMSCode(mobileNumber, entered);
      if (!isTokenResponse(data)) {
        setVerifying(false);
        return;
      }
      authService.storeTokenResponse(data);
    } catch (failure) {
      setVerifying(false);
      const kind = codeGrantFailure(failure);
      if (kind === 'retry') setError(TEXTS.incorrectCode);
      else if (kind === 'attempts-used-up') {
        setAttemptsUsedUp(true);
        setError(TEXTS.maxAttempts);
      }
      return;
    }
    await onSignedIn();
  };

  const resend = async () => {
    setAttemptsUsedUp(false);
    setError(null);
    setResending(true);
    try {
      await authService.sendVerificationCodeToMobileNumber(mobileNumber);
    } catch (failure) {
      if (signInSendCodeFailure(failure) === 'account-locked') showAccountLockedToast();
    } finally {
      setResending(false);
    }
  };

  return (
    <>
      {onBack && <BackButton onClick={onBack} />}
      <CodeSentHeader mobileNumber={mobileNumber} />
      <VerificationCodeInput value={code} onChange={setCode} onEnter={() => void verify()} error={error} />
      <Button onClick={() => void verify()} disabled={!canVerify} loading={verifying} fullWidth>
        Verify your number
      </Button>
      <Button variant="subtle" onClick={() => void resend()} loading={resending}>
        Resend Code
      </Button>
    </>
  );
}

/** Sign-in by a code texted to the mobile number. */
export default function SignInPage() {
  const { layout, completeSignIn } = useShell();
  const navigate = useNavigate();
  const location = useLocation();
  const [step, setStep] = useState<Step>('number');
  const [mobileNumber, setMobileNumber] = useState('');
  // "Failed to send code" stays until the page is left.
  const [numberError, setNumberError] = useState<string | null>(null);
  const wide = layout === 'wide';

  const onSignedIn = async () => {
    const mailAccount = mailAccountFromSearch((location.state as { search?: unknown } | null)?.search);
    if (mailAccount) {
      try {
        await signInMailAccount(mailAccount);
        setStep('mail-account-done');
        return;
      } catch (failure) {
        // Not linked: the user is signed in all the same, so the usual completion follows.
        trackException(failure, { errorId: 'mailAccountSignIn' });
      }
    }
    try {
      await completeSignIn();
    } catch (failure) {
      // Signed in all the same: the main page opens (the guard may ask for the terms), but not silently.
      trackException(failure, { errorId: 'completeSignIn' });
      showErrorToast(TEXTS.unexpectedError);
    }
    void navigate('/workspaces', { replace: true });
  };

  return (
    <Box data-testid="SignInPage" style={{ display: 'flex', minHeight: '100%', height: '100%' }}>
      {wide && <BrandPanel />}
      <StepColumn>
        {step === 'number' && (
          <NumberStep mobileNumber={mobileNumber} onNumberChange={setMobileNumber} onCodeSent={() => setStep('code')} wide={wide}
            error={numberError} setError={setNumberError} />
        )}
        {step === 'code' && (
          <CodeStep mobileNumber={mobileNumber} onBack={wide ? () => setStep('number') : undefined} onSignedIn={onSignedIn} />
        )}
        {step === 'mail-account-done' && (
          <Stack gap="sm"><Title order={3}>{TEXTS.mailAccountSignedIn}</Title></Stack>
        )}
      </StepColumn>
    </Box>
  );
}
