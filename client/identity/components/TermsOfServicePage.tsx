import { Box, Button, Checkbox, ScrollArea, Stack, Text, Title } from '@mantine/core';
import { useState } from 'react';
import { authService } from '../api/authService';
import { useFinishTermsFlow } from '../hooks/useFinishTermsFlow';
import { TEXTS } from '../identityTexts';
import { acceptTerms, TERMS_OF_USE, TERMS_OF_USE_TITLE } from '../termsOfUse';

/** A signed-in user who has not accepted the current terms accepts them here. */
export default function TermsOfServicePage() {
  const finish = useFinishTermsFlow();
  const [agreed, setAgreed] = useState(false);
  const [accepting, setAccepting] = useState(false);

  const accept = async () => {
    setAccepting(true);
    try {
      await acceptTerms();
      finish();
    } catch {
      // Without accepted terms there is nothing this user can open: back to sign-in.
      authService.logout();
    } finally {
      setAccepting(false);
    }
  };

  return (
    <Box data-testid="TermsOfServicePage" style={{ display: 'flex', justifyContent: 'center', height: '100%' }} p="md">
      <Stack w="100%" maw={720} gap="md" style={{ minHeight: 0 }}>
        <Title order={1} size="h2">{TERMS_OF_USE_TITLE}</Title>
        <ScrollArea style={{ flex: 1, minHeight: 0 }} type="auto" offsetScrollbars>
          <Stack gap="sm">
            {TERMS_OF_USE.map((section) => (
              <Stack key={section.heading} gap={4}>
                <Title order={4}>{section.heading}</Title>
                {section.paragraphs.map((paragraph) => <Text key={paragraph} size="sm">{paragraph}</Text>)}
              </Stack>
            ))}
          </Stack>
        </ScrollArea>
        <Checkbox label={` ${TEXTS.agreeToTerms}`} checked={agreed} onChange={(e) => setAgreed(e.currentTarget.checked)} />
        <Button onClick={() => void accept()} disabled={!agreed} loading={accepting}>Accept</Button>
      </Stack>
    </Box>
  );
}
