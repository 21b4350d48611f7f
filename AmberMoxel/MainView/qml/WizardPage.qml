import "../../Onboarding/qml"

// The first-run wizard as the main window's whole frame.
OnboardingView {
    objectName: "onboarding"
}
