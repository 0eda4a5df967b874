import { Box, Button, Checkbox, Group, Modal, Stack, Text, TextInput, Title } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { isTokenResponse } from '../../core/http/tokenRefresh';
import { useShell } from '../../core/session/useShell';
import { signInPath } from '../../core/ui/useLayoutMode';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { authService, type NewAccount } from '../api/authService';
import { useFinishTermsFlow } from '../hooks/useFinishTermsFlow';
import { useSendCode } from '../hooks/useSendCode';
import { useUploadProfilePhoto } from '../hooks/useUploadProfilePhoto';
import { TEXTS } from '../identityTexts';
import { acceptTerms } from '../termsOfUse';
import { isPossibleNumber } from '../phoneNumber/phoneNumbers';
import { codeGrantFailure, signUpFailure } from '../signIn/authFailures';
import { isSixDigitCode } from '../signIn/verificationCode';
import { PrivacyIllustration } from './BrandVisuals';
import { BackButton, CodeDeliveryNotes, CodeSentHeader, StepColumn, VerificationCodeInput } from './IdentityLayout';
import { showAccountLockedToast, showErrorToast } from './identityToasts';
import { PhoneNumberField } from './PhoneNumberField';
import { ProfilePhotoPicker } from './ProfilePhotoPicker';
import { TermsLinks } from './TermsLinks';
import { UserAvatar } from './UserAvatar';

interface ChosenPhoto {
  file: File;
  url: string;
}

const EMPTY_ACCOUNT: NewAccount = { firstName: '', lastName: '', companyName: '', mobileNumber: '', emailAddress: '' };

function trimmed(account: NewAccount): NewAccount {
  return {
    firstName: account.firstName.trim(),
    lastName: account.lastName.trim(),
    companyName: account.companyName.trim(),
    mobileNumber: account.mobileNumber.trim(),
    emailAddress: account.emailAddress.trim(),
  };
}

function showCreationFailure(failure: unknown): void {
  const kind = signUpFailure(failure);
  if (kind === 'authorization') showErrorToast(TEXTS.couldNotCreateAccount);
  else if (kind === 'account-locked') showAccountLockedToast();
  else showErrorToast(TEXTS.unexpectedError);
}

function DetailsStep({ account, setAccount, photo, setPhoto, onCodeSent }: {
  account: NewAccount;
  setAccount: (update: (current: NewAccount) => NewAccount) => void;
  photo: ChosenPhoto | null;
  setPhoto: (photo: ChosenPhoto) => void;
  onCodeSent: () => void;
}) {
  const navigate = useNavigate();
  const [cropping, setCropping] = useState(false);
  const [invalidAccount, setInvalidAccount] = useState(false);
  const set = (field: keyof NewAccount) => (value: string) => setAccount((current) => ({ ...current, [field]: value }));
  const complete = Boolean(account.firstName.trim() && account.lastName.trim()) && isPossibleNumber(account.mobileNumber);
  const { sending, sendCode } = useSendCode(account.mobileNumber, complete, onCodeSent, (failure) => {
    if (signUpFailure(failure) === 'invalid-account') setInvalidAccount(true);
    else showCreationFailure(failure);
  });

  const savePhoto = (file: File) => {
    setPhoto({ file, url: URL.createObjectURL(file) });
    return Promise.resolve();
  };

  return (
    <>
      <Title order={1} size="h2">{TEXTS.signUpHeading}</Title>
      <ProfilePhotoPicker
        avatar={<UserAvatar person={{ first_name: account.firstName, last_name: account.lastName }} size={96} localPhotoUrl={photo?.url} />}
        onSave={savePhoto}
        onCroppingChange={setCropping}
      />
      {!cropping && (
        <>
          <TextInput label="First Name" placeholder="First Name" required value={account.firstName} onChange={(e) => set('firstName')(e.currentTarget.value)} />
          <TextInput label="Last Name" placeholder="Last Name" required value={account.lastName} onChange={(e) => set('lastName')(e.currentTarget.value)} />
          <TextInput label="Company" placeholder="Company" value={account.companyName} onChange={(e) => set('companyName')(e.currentTarget.value)} />
          <TextInput label="Email" placeholder="Email" type="email" value={account.emailAddress} onChange={(e) => set('emailAddress')(e.currentTarget.value)} />
          <PhoneNumberField label="Mobile Number" placeholder="Mobile Number" value={account.mobileNumber} onChange={set('mobileNumber')} onSubmit={() => void sendCode()} />
          <Button onClick={() => void sendCode()} disabled={!complete || sending} loading={sending} fullWidth>
            Get Code
          </Button>
          <CodeDeliveryNotes />
        </>
      )}
      <Modal opened={invalidAccount} onClose={() => setInvalidAccount(false)} title={TEXTS.unableToCreateAccount} centered>
        <Stack>
          <Text>{TEXTS.tryLoggingIn}</Text>
          <Group justify="flex-end">
            <Button variant="default" onClick={() => setInvalidAccount(false)}>Cancel</Button>
            <Button onClick={() => void navigate('/login')}>Login</Button>
          </Group>
        </Stack>
      </Modal>
    </>
  );
}

function VerificationStep({ mobileNumber, onVerified }: { mobileNumber: string; onVerified: () => void }) {
  const [code, setCode] = useState('');
  const [verifying, setVerifying] = useState(false);
  const canVerify = isSixDigitCode(code) && !verifying;

  const verify = async () => {
    if (!canVerify) return;
    setVerifying(true);
    try {
      const { data } = await authService.loginWithSMSCode(mobileNumber, code);
      if (!isTokenResponse(data)) throw new Error('The code answer holds no token set');
      authService.storeTokenResponse(data);
      onVerified();
    } catch (failure) {
      const kind = codeGrantFailure(failure);
      if (kind === 'retry') showErrorToast(TEXTS.signUpIncorrectCode, { top: true });
      else if (kind === 'attempts-used-up') showErrorToast(TEXTS.signUpAttemptsUsedUp, { top: true });
      else showErrorToast(TEXTS.unexpectedError, { top: true });
    } finally {
      setVerifying(false);
    }
  };

  const resend = () => {
    authService.sendVerificationCodeToMobileNumber(mobileNumber).catch(() => undefined);
  };

  return (
    <>
      <CodeSentHeader mobileNumber={mobileNumber} />
      <VerificationCodeInput value={code} onChange={setCode} onEnter={() => void verify()} maxLength={6} />
      <Button onClick={() => void verify()} disabled={!canVerify} loading={verifying} fullWidth>
        Verify Your Number
      </Button>
      <Button variant="subtle" onClick={resend}>Resend Code</Button>
    </>
  );
}

function CreationStep({ account, photo }: { account: NewAccount; photo: ChosenPhoto | null }) {
  const queryClient = useQueryClient();
  const uploadPhoto = useUploadProfilePhoto();
  const finish = useFinishTermsFlow();
  const [agreed, setAgreed] = useState(false);
  const [created, setCreated] = useState(false);
  const [busy, setBusy] = useState(false);

  const accept = async () => {
    if (created) {
      finish();
      return;
    }
    setBusy(true);
    try {
      const response = await authService.createAccount(account);
      setCreated(true);
      if (isTokenResponse(response.data)) authService.storeTokenResponse(response.data);
      queryClient.clear();
      void recordUsageEvent(USAGE_EVENTS.registration.USER_CREATED_FROM_NORMAL_FLOW, null);
      if (response.status !== 200) return;
      if (photo) await uploadPhoto(photo.file);
      await acceptTerms();
      finish();
    } catch (failure) {
      showCreationFailure(failure);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Stack align="center" gap="md">
      <PrivacyIllustration />
      <Title order={1} size="h2" ta="center">{TEXTS.privacyHeading}</Title>
      <Text ta="center">{TEXTS.privacyText}</Text>
      <TermsLinks />
      <Checkbox label={TEXTS.agreeToTerms} checked={agreed} onChange={(e) => setAgreed(e.currentTarget.checked)} />
      <Button onClick={() => void accept()} disabled={!agreed} loading={busy} fullWidth>
        {created ? 'Proceed' : 'Accept'}
      </Button>
    </Stack>
  );
}

/** Account creation: details and photo, the texted code, then the terms. */
export default function SignUpPage() {
  const { signedIn, layout } = useShell();
  const navigate = useNavigate();
  const [step, setStep] = useState<1 | 2 | 3>(1);
  const [draft, setDraft] = useState<NewAccount>(EMPTY_ACCOUNT);
  // The sign-up record: what "Get Code" was pressed with, trimmed, and the photo saved by then.
  const [record, setRecord] = useState<{ account: NewAccount; photo: ChosenPhoto | null }>({ account: EMPTY_ACCOUNT, photo: null });
  const [photo, setPhoto] = useState<ChosenPhoto | null>(null);

  // A replaced photo and the last one when the page is left give up their display addresses.
  useEffect(() => () => {
    if (photo) URL.revokeObjectURL(photo.url);
  }, [photo]);

  const back = () => {
    if (step > 1) {
      setStep((current) => (current === 3 ? 2 : 1));
      return;
    }
    // Opened directly there is no previous page inside the app: go to sign-in instead.
    const index = (window.history.state as { idx?: number } | null)?.idx ?? 0;
    if (index > 0) void navigate(-1);
    else void navigate(signInPath(layout), { replace: true });
  };

  return (
    <Box data-testid="SignUpPage" style={{ display: 'flex', minHeight: '100%', height: '100%' }}>
      <StepColumn>
        {!signedIn && <BackButton onClick={back} />}
        {step === 1 && (
          <DetailsStep
            account={draft}
            setAccount={setDraft}
            photo={photo}
            setPhoto={setPhoto}
            onCodeSent={() => {
              setRecord({ account: trimmed(draft), photo });
              setStep(2);
            }}
          />
        )}
        {step === 2 && <VerificationStep mobileNumber={record.account.mobileNumber} onVerified={() => setStep(3)} />}
        {step === 3 && <CreationStep account={record.account} photo={record.photo} />}
      </StepColumn>
    </Box>
  );
}
